(DEFUN F (X) (CAR X))
(CSETQ LIMIT 10)
(SETQ X 5)
(SETQ TEXT "say ""hi""")
(WRS "state.lsp")
(WRS "state.lsp")
Нет
(WRS "state.lsp")
Да
(restart)
X
(ECHO NIL)
(RDS "state.lsp")
(ECHO T)
(F '(7 8))
LIMIT
TEXT
X
( RESTART )
