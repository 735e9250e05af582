IMPINICIO('Prueba sin pantalla', 'I')
IMPTEXTO(0, 0, 'Hola desde la línea de órdenes')
IMPFIN()
