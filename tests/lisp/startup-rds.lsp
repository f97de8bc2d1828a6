(RDS "two.lsp")
A
(RDS "comments.lsp")
(TWICE 4)
LIMIT
S
LOST
HIDDEN
(RDS "comments.lsp")
(RDS "failing.lsp")
D
(RDS "cp1251.lsp")
W
(RDS "missing.lsp")
(RDS '(A))
