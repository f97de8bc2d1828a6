(SAY "Привет, мир")
(SAY 42)
(SAY 'Foo)
(SAY '(A))
(SAY)
(SAY NIL)
(ASK "Имя?")
Иван Петров
(ASK)

(ASK 5)
(ASK '(A))
(READ)
(A B
 "c")
(CAR (READ))

(1 2)
(LIST (READ) (READ))
X
"Y"
(INPUT "(PLUS 1 2)")
(INPUT "")
(INPUT "A B")
(INPUT "(A")
(INPUT 'A)
(INPUT '(A))
(INPUT)
(READ)
(A))
(B
