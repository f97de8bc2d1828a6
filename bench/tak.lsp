(DEFUN TAK (X Y Z) (IF (< Y X) (TAK (TAK (- X 1) Y Z) (TAK (- Y 1) Z X) (TAK (- Z 1) X Y)) Z))
(TAK 24 16 8)
