A := {3, 1, 2}
ASORT(A)[1] + A[3]
CHARMES(2) + ' ' + STR(LEN('año'), 1)
