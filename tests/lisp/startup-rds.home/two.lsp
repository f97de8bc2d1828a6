(SETQ A 5)
(CAR '(1 2))
