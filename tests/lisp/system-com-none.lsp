(COMCREATEOBJECT 'O "Quillane.TestObject")
(COMGETOBJECT 'O NIL "Quillane.TestObject")
(COMMETHOD 'O "Echo" 1)
