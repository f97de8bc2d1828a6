
//
//  Программа отображения диалога _Dlg_
//

(prog nil

      (try (dlgDestroy '_Dlg_) except Nil)


      (dlgCreate '_Dlg_ 447 268 "Form1" &H8000000F)


      //
      //   Отображение диалога _Dlg_
      //

      (dlgShow '_Dlg_)
)
