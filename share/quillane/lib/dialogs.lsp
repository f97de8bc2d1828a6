//
//  Типы элементов управления для dlgAddControl: программы диалогов,
//  сгенерированные конструктором, ждут их значений.
//
(SETQ _LABEL 1)
(SETQ _TEXT 2)
(SETQ _LIST 3)
(SETQ _COMBO 4)
(SETQ _BUTTON 5)
(SETQ _CHECK 6)
(SETQ _OPTION 7)
