"Alice",50
"Bob",40
