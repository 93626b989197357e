10 rem a program typed in lower case
20 print "start"
30 read a$ : print "["; a$; "]"
40 data one  two
50 x = 1 : rem set  x
60 print "x ="; x
70 premium = 5 : print premium
80 ndata = 3 ' count  it
90 print "ndata"; ndata
100 Rem mixed case
110 read b$ : print "["; b$; "]"
120 x = 2 : DaTa three  four
130 print "end"
