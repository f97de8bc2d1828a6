
//
//  Программа отображения диалога DLG1
//

(prog nil

      (try (dlgDestroy 'DLG1) except Nil)


      (dlgCreate 'DLG1 447 268 "Анкета" &HFF)

      (dlgAddControl 'DLG1 '_LBL_1 _LABEL 10 20 100 30 '("Tahoma" 8.25 1 0 0) "Метка-1" 0 &H80000012 &H8000000F)

      (dlgAddControl 'DLG1 '_TXT_1 _TEXT 10 60 120 40 '("Tahoma" 8 0 1 0) "Поле_ввода-1" 2 &HFF0000 &H80000005)

      (dlgAddControl 'DLG1 '_LST_1 _LIST 140 20 100 80 '("Tahoma" 10 0 0 1) &HFF &H0)

      (dlgAddControl 'DLG1 '_CMB_1 _COMBO 140 110 100 21 '("MS Sans Serif" 8 0 0 0) &H80000008 &H80000005)

      (dlgAddControl 'DLG1 '_BUT_1 _BUTTON 10 110 80 30 '("Tahoma" 9.75 1 0 0) "Кнопка-1")
      (dlgPutPicture '_BUT_1 5)

      (dlgAddControl 'DLG1 '_BUT_2 _BUTTON 100 110 80 30 '("Tahoma" 8.25 1 0 0) "Кнопка-2")

      (dlgAddControl 'DLG1 '_CHK_1 _CHECK 260 20 120 20 '("Tahoma" 8.25 1 0 0) "Галочка-1" 0 &H80000012 &H8000000F)

      (dlgAddControl 'DLG1 '_OPT_1 _OPTION 260 50 150 20 '("Tahoma" 8.5 1 0 0) "say ""hi""" 1 &H80000012 &HFF00)

      //
      // Пролог загрузки диалога DLG1
      //

      (Prog () 
         (setq Clicks 0)
      )

      //
      // Обработчик события CLICK для кнопки _BUT_1
      //

      (defun _BUT_1_Click  Nil 
         (setq Clicks (add1 Clicks))
         (dlgHide 'DLG1)
      )

      //
      //   Назначение процедуры-события _BUT_1_Click  контролу _BUT_1
      //

      (dlgSetEvent '_BUT_1 '_BUT_1_Click )

      (defun _TXT_1_KeyPress  (KeyAscii) 
         (setq LastKey KeyAscii)

         (setq LastKey (list LastKey))
      )

      //
      //   Назначение процедуры-события _TXT_1_KeyPress  контролу _TXT_1
      //

      (dlgSetEvent '_TXT_1 '_TXT_1_KeyPress )


      //
      //   Отображение диалога DLG1
      //

      (dlgShow 'DLG1)
)
