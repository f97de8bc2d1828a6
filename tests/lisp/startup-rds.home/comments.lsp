; every kind of comment
// a line comment

(SETQ B 1) (SETQ LOST 2)
#| a block comment |# (SETQ HIDDEN 3)
(SETQ HIDDEN 4)
|#
(DEFUN TWICE (X)   ; doubles
  (PLUS X X))      // the end
(SETQ S "a;b//c") ; the ; and // in the string stay
(CSETQ LIMIT 10)
(A . )
(TWICE LIMIT)
