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
(DEBUG (LET ((X 5)) (ASSERT (= X 5)) (SETQ X 7)))
watch x
run
run
run
step
run
Да
(DEBUG)
run
start (CAR 5)
run
Нет
break fact
finish
(FACT 2)
(DEBUG)
finish
