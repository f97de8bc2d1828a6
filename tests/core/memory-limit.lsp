(LET ((L (LIST 1))) (LOOP (SETQ L (APPEND L L))))
(+ 1 2)
(FILOPEN 'Z "/dev/zero" 0)
(+ 1 2)
