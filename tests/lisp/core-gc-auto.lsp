(CAR '(1 2))
((LAMBDA (X) (RPLACD (CDR (CDR X)) X) NIL) (LIST 'A 'B 'C))
((LAMBDA (X) (APPEND X X X X X X)) '(1 2 3 4 5 6 7 8 9 10))
