((LAMBDA (X) X) 5)
(LAMBDA (X) X)
(FOO 1)
X
((LAMBDA (X &KEY Y (Z 7)) (LIST X Y Z)) 1 :Y 2)
((LAMBDA (X &KEY Y (Z 7)) (LIST X Y Z)) 1 :Y 2 :Y 3)
(CADDR '(1 . 2))
(CAR '(1) '(2))
(EQ 'A)
(LIST)
(GC NIL)
(QUOTE)
(QUOTE A B)
((A B) 1)
((NLAMBDA (X) X) (A B))
(CADDR '(1 2 3))
(CAR NIL)
(CAR 'A)
"строка"
:KEY
(A . B C)
5 B
(STAT)
(+ 1 (+ 2 3))
(UNSTAT)
(CAR 'A)
*
(CSETQ X 'CAR)
(X '(1))
