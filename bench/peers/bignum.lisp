(defun fact (n) (if (zerop n) 1 (* n (fact (1- n)))))
(defun repeat (k) (if (zerop k) 'done (progn (fact 1000) (repeat (1- k)))))
(repeat 20)
