10 print "keywords typed in lower case"
20 on error goto 200
30 gosub 100
40 restore 310
50 read a$ : print a$
60 x = 1 / 0
70 goto 130
80 print "not reached"
100 print "in sub"
110 return
130 print "end" : end
200 if erl = 60 then print "division" : resume 70
210 print "other error" : end
300 data first
310 data second
