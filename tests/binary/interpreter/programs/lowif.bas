10 x = 0
20 if x = 1 then print "one"
30 print "after if"
40 if x = 0 then print "zero" else print "not zero"
50 print "after else"
60 print "before"
70 else print "skipped"
80 print "after lone else"
90 GOSUB 200
100 print "back"
110 end
200 print "in sub"
210 return
220 print "never"
