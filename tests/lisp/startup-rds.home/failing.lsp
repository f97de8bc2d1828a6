(SETQ C 1)
(CAR 'C)
(SETQ D 2)
