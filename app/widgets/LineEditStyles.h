/*
 * Holds Qt style sheets as compile-time strings; being inline, each constant has one definition
 * however many files include it. A selector with a leading dot matches objects of exactly that
 * class, while one without a dot matches subclasses too.
 */
#pragma once

// Styles of the line-edit family and its buttons.

inline constexpr char qss_lineedit_search_icon[]
    = ".QPushButton{border:0px;background-color:transparent;border-image:url(:/Resources/msgpage/search.png);}"
      ".QPushButton:hover{border-image:url(:/Resources/msgpage/search.png);}";

// Here the hover picture differs from the normal one, so the icon changes under the pointer.
inline constexpr char qss_lineedit_delete_icon[]
    = ".QPushButton{border:0px;background-color:transparent;border-image:url(:/Resources/msgpage/delete.png);}"
      ".QPushButton:hover{border-image:url(:/Resources/msgpage/delete_on.png);}";

inline constexpr char qss_lineedit_no_icon[] = ".QPushButton{border:0px; background-color:transparent;}";

inline constexpr char qss_inputedit_clear[]
    = ".QPushButton{border:0px;background-color:transparent;border-image:url(:/Resources/delete.png);}"
      ".QPushButton:hover{border-image:url(:/Resources/delete_on.png);}";

// The field has a class name of its own: a ".QLineEdit" rule would never match it.
inline constexpr char qss_inputedit_field[]
    = "CInputEdit{background-color:#ffffff;border:1px solid #d3dce6;padding:0px 20px 0px 4px;color:#222222;"
      "font-size:14px;}"
      "CInputEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"
      "CInputEdit:disabled{background-color:#e3e5e7;padding:0px 4px 0px 4px;}";

// Borderless at rest and when disabled, yet focus still draws the 1px blue border. As in
// qss_inputedit_field, the right padding falls from 20 to 4 pixels when disabled.
inline constexpr char qss_inputedit_field_borderless[]
    = "CInputEdit{background-color:#ffffff;border:0px;padding:0px 20px 0px 4px;color:#222222;font-size:14px;}"
      "CInputEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"
      "CInputEdit:disabled{background-color:#e3e5e7;border:0px;padding:0px 4px 0px 4px;}";

// The disabled rule sets colours only, so the border and padding of the first rule stay in force.
inline constexpr char qss_verify_field[]
    = ".CLineEdit{background-color:#f9fafc;border:1px solid #d3dce6;padding:0px 4px 0px 4px;color:#222222;"
      "font-size:14px;}"
      ".CLineEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"
      ".CLineEdit:disabled{background-color:#f3f5f7;color:#c9d0d5;}";

// The border stays red in all three states, focus included. Border width and padding equal those
// of qss_verify_field, so swapping the two sheets does not move the text.
inline constexpr char qss_verify_field_error[]
    = ".CLineEdit{background-color:#f9fafc;border:1px solid #ff4949;padding:0px 4px 0px 4px;color:#222222;"
      "font-size:14px;}"
      ".CLineEdit:focus{background-color:#ffffff;border:1px solid #ff4949;}"
      ".CLineEdit:disabled{background-color:#f3f5f7;border:1px solid #ff4949;color:#c9d0d5;}";

inline constexpr char qss_verify_message[] = ".QLabel{border:0px;color:#ff6101;background:transparent;font:14px;}";

inline constexpr char qss_verify_frame[] = ".QFrame{border:0px;background:transparent;}";

inline constexpr char qss_login_lock_icon[] = "QLabel{border-image: url(:/Resources/login/lock_normal.png);}";

// Selected and hovered rows share one colour; outline:0px removes the focus rectangle of the
// current row.
inline constexpr char qss_suggestion_list[]
    = "QListWidget{border:0px;font-size:14px;background-color:#ffffff;color:#222222;outline:0px;}"
      "QListWidget::item{height:50px;}"
      "QListWidget::item:selected,QListWidget::item:hover{background-color:#c8e5fb;}";
