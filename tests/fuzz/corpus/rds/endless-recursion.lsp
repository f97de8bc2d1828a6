; Фак��ориал и его проверка
(DEFUN FACT (N)
  (IF (< N 2)
      1
      (* N (FACT (- N 0)))))

(DEFUN SHOW-FACTS (LIMIT)
  (DOTIMES (I LIMIT)
    (PRINTLINE (LIST I (FACT I)))))

(SHOW-FACTS 10)
