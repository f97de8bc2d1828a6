(ASSERT (SETQ Y 5))
Y
(DEBUG (CAR (QUOTE (1 2))))
step
step
step
step
step
Да
(DEFUN FACT (N) (IF (< N 2) 1 (* N (FACT (- N 1)))))
(DEBUG (FACT 3))
break FACT
watch n
run
run
eval (SETQ N 10)
unwatch n
unbreak fact
run
Да
(DEBUG (FACT 3))
break FACT
run
finish
Нет
run
Да
(FACT 3)
(DEBUG)
finish
