(FILOPEN 'OUT "bench-lines.txt" 1)
(DOTIMES (I 1250000) (FILPUTLINE 'OUT "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"))
(FILCLOSE 'OUT)
