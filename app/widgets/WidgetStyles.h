/*
 * Holds Qt style sheets as character arrays, each a complete sheet for one kind of widget. The
 * dialog sheets pick their targets by object name, such as dialogbase_titleText, so a rule takes
 * effect only on a widget that bears that name inside a QDialog. The compiler joins neighbouring
 * literals without a separator, so a selector split over two of them needs its own space, as after
 * "QDialog " before the title label. Being inline, each array is one object in the whole program,
 * and a template given it is the same type in each source file.
 */
#pragma once

// Style sheets shared by the program's widgets. Templates take some of them as
// arguments, so they are arrays with linkage rather than string literals.

// The blue title bar's minimise, maximise/restore and close buttons.
#define QUORVEL_DIALOG_TITLE_BUTTONS                                                                                   \
    "QDialog QPushButton#dialogbase_btnMin{min-width:36px;max-width:36px;min-height:36px;max-height:36px;"             \
    "border:0px;background:transparent;border-image:url(:/Resources/mine/min_nor.png);}"                               \
    "QDialog QPushButton#dialogbase_btnMin:hover{border-image:url(:/Resources/mine/min_hover.png);}"                   \
    "QDialog QPushButton#dialogbase_btnMin:pressed{border-image:url(:/Resources/mine/min_press.png);}"                 \
    "QDialog QPushButton#dialogbase_btnMax{min-width:36px;max-width:36px;min-height:36px;max-height:36px;"             \
    "border:0px;background:transparent;border-image:url(:/Resources/mine/max_nor.png);}"                               \
    "QDialog QPushButton#dialogbase_btnMax:hover{border-image:url(:/Resources/mine/max_hover.png);}"                   \
    "QDialog QPushButton#dialogbase_btnMax:pressed{border-image:url(:/Resources/mine/max_press.png);}"                 \
    "QDialog QPushButton#dialogbase_btnMax:checked{border-image:url(:/Resources/mine/restore_nor.png);}"               \
    "QDialog QPushButton#dialogbase_btnMax:checked:hover{border-image:url(:/Resources/mine/restore_hover.png);}"       \
    "QDialog QPushButton#dialogbase_btnMax:checked:pressed{border-image:url(:/Resources/mine/restore_press.png);}"     \
    "QDialog QPushButton#dialogbase_btnClose{min-width:36px;max-width:36px;min-height:36px;max-height:36px;"           \
    "border:0px;background:transparent;border-image:url(:/Resources/mine/close_nor.png);}"                             \
    "QDialog QPushButton#dialogbase_btnClose:hover{border-image:url(:/Resources/mine/close_hover.png);}"               \
    "QDialog QPushButton#dialogbase_btnClose:pressed{border-image:url(:/Resources/mine/close_press.png);}"

// Dialog families.
inline constexpr char qss_dialog_universal[]
    = "QDialog{background-color:#ffffff;border:0px}"
      "QDialog QFrame#dialogbase_titleBackground{min-height:36px;max-height:36px;background-color:#55b7ff;border:0px;}"
      "QDialog QFrame#dialogbase_contentBackground{background-color:#ffffff;border:0px;}"
      "QDialog "
      "QLabel#dialogbase_titleText{font-size:16px;color:#ffffff;background:transparent;}" QUORVEL_DIALOG_TITLE_BUTTONS;

// Differs from qss_dialog_universal only in the content area, which gets a grey one-pixel border.
// The border-top rule must follow the border shorthand, which would otherwise set the top line
// again where the content meets the title bar. Equal minimum and maximum heights fix the bar at 36
// pixels, the size of the square buttons. The maximise button shows the restore pictures while it
// is checked, so it has to be checkable. Any further sheet that uses the button macro must stand
// above the #undef that follows.
inline constexpr char qss_dialog_php[]
    = "QDialog{background-color:#ffffff;border:0px}"
      "QDialog QFrame#dialogbase_titleBackground{min-height:36px;max-height:36px;background-color:#55b7ff;border:0px;}"
      "QDialog QFrame#dialogbase_contentBackground{background-color:#ffffff;border:1px solid #d3dce6;"
      "border-top:0px;}"
      "QDialog "
      "QLabel#dialogbase_titleText{font-size:16px;color:#ffffff;background:transparent;}" QUORVEL_DIALOG_TITLE_BUTTONS;
#undef QUORVEL_DIALOG_TITLE_BUTTONS

// The organisation details dialog: a light title bar with only a close button.
inline constexpr char qss_dialog_orgdetail[]
    = "QDialog{background-color:#ffffff;border:0px}"
      "QDialog QFrame#dialogbase_titleBackground{min-height:36px;max-height:36px;background-color:#dce3ea;"
      "border:1px solid #d3dce6;border-bottom:0px;}"
      "QDialog QFrame#dialogbase_contentBackground{background-color:#ffffff;border:1px solid #d3dce6;"
      "border-top:0px;}"
      "QDialog QPushButton#dialogbase_btnClose{min-width:36px;max-width:36px;min-height:36px;max-height:36px;"
      "border:0px;background:transparent;border-image:url(:/Resources/mine/close_nor_org.png);}"
      "QDialog QPushButton#dialogbase_btnClose:hover{border-image:url(:/Resources/mine/close_hover.png);}"
      "QDialog QPushButton#dialogbase_btnClose:pressed{border-image:url(:/Resources/mine/close_press.png);}";

// Tab bar of CTabWidget: one look while it has several tabs, one while it has one.
inline constexpr char qss_tabbar_multi[]
    = "QTabBar{background:transparent;border:0px;margin:0px 70px 0px 0px;}"
      "QTabBar::tab{font-size:14px;color:#999999;}"
      "QTabBar::tab:first{min-width:88px;max-width:88px;min-height:28px;max-height:28px;"
      "margin-left:10px;margin-right:0px;border-image:url(:/Resources/msgpage/tabbar_first_selected.png);}"
      "QTabBar::tab:first:selected{border-image:url(:/Resources/msgpage/tabbar_first_hover.png);}"
      "QTabBar::tab:middle,QTabBar::tab:last{min-width:94px;max-width:94px;min-height:28px;max-height:28px;"
      "margin-left:-15px;margin-right:8px;border-image:url(:/Resources/msgpage/tabbar_middle_selected.png);}"
      "QTabBar::tab:middle:selected,QTabBar::tab:last:selected{"
      "border-image:url(:/Resources/msgpage/tabbar_middle_hover.png);}"
      "QTabBar::scroller{width:35px;height:35px;margin:-10px;}"
      "QTabBar QToolButton::right-arrow{background:#999999;image:url(:/Resources/msgpage/next_nor.png);}"
      "QTabBar QToolButton::right-arrow:hover{image:url(:/Resources/msgpage/next_hover.png);}"
      "QTabBar QToolButton::right-arrow:disabled{image:url(:/Resources/msgpage/next_disable.png);}"
      "QTabBar QToolButton::left-arrow{background:#999999;image:url(:/Resources/msgpage/font_nor.png);}"
      "QTabBar QToolButton::left-arrow:hover{image:url(:/Resources/msgpage/font_hover.png);}"
      "QTabBar QToolButton::left-arrow:disabled{image:url(:/Resources/msgpage/font_disable.png);}";

// Qt gives a lone tab the state :only-one and not :first, :middle or :last, so the rules of
// qss_tabbar_multi would leave it without size and picture; here the choice rests on :selected
// instead. With its margins the selected tab takes 88 + 10 + 10 = 108 pixels. Against their file
// names, the "hover" picture marks the selected tab and the "selected" one the others, as in the
// multi sheet. The bar, scroller and arrow rules are the same in both sheets, so change them
// together or the bar shifts when the sheet is switched.
inline constexpr char qss_tabbar_single[]
    = "QTabBar{background:transparent;border:0px;margin:0px 70px 0px 0px;}"
      "QTabBar::tab{font-size:14px;color:#999999;}"
      "QTabBar::tab:selected{min-width:88px;max-width:88px;min-height:28px;max-height:28px;"
      "margin-left:10px;margin-right:10px;border-image:url(:/Resources/msgpage/tabbar_first_hover.png);}"
      "QTabBar::tab:!selected{min-width:78px;max-width:78px;min-height:28px;max-height:28px;"
      "margin-left:10px;margin-right:-10px;border-image:url(:/Resources/msgpage/tabbar_first_selected.png);}"
      "QTabBar::scroller{width:35px;height:35px;margin:-10px;}"
      "QTabBar QToolButton::right-arrow{background:#999999;image:url(:/Resources/msgpage/next_nor.png);}"
      "QTabBar QToolButton::right-arrow:hover{image:url(:/Resources/msgpage/next_hover.png);}"
      "QTabBar QToolButton::right-arrow:disabled{image:url(:/Resources/msgpage/next_disable.png);}"
      "QTabBar QToolButton::left-arrow{background:#999999;image:url(:/Resources/msgpage/font_nor.png);}"
      "QTabBar QToolButton::left-arrow:hover{image:url(:/Resources/msgpage/font_hover.png);}"
      "QTabBar QToolButton::left-arrow:disabled{image:url(:/Resources/msgpage/font_disable.png);}";

// Buttons used by the line-edit templates.
inline constexpr char qss_btn_verify[]
    = ".QPushButton{background-color:#ffffff;border:1px solid #2087d3;border-radius:2px;color:#2087d3;"
      "font-size:14px;}"
      ".QPushButton:hover{border:0px;background-color:#4ab0fb;color:#ffffff;}"
      ".QPushButton:pressed{border:0px;background-color:#29a1f7;color:#ffffff;}";

// The leading dot limits the rules to QPushButton itself, so a subclass with its own class name is
// not styled. The picture fills what the margins leave: a button 40 wide and 44 high shows it at
// 40 - 10 - 14 = 16 by 44 - 14 - 14 = 16 pixels. The button must be checkable, as the checked
// state alone swaps the picture. Both rules carry the same margins; if only one is changed, the
// picture jumps or is resized on each toggle. Border and background are not repeated, since the
// first rule still applies while checked.
inline constexpr char qss_btn_login_password[]
    = ".QPushButton{border:0px;background:transparent;margin:14px 14px 14px 10px;"
      "border-image:url(:/Resources/login/password-off.png);}"
      ".QPushButton:checked{margin:14px 14px 14px 10px;border-image:url(:/Resources/login/password-on.png);}";

// The order of the state rules matters. A button being pressed is normally under the pointer as
// well, and both rules weigh the same, so the later one wins; with hover placed last, the pressed
// colour would not show. The state rules change only the background, while text colour, radius and
// margins come from the first rule in each state. The margins of 8 above and below make the
// coloured area lower than the widget: 44 pixels of height leave 28. qss_btn_verify relies on the
// same order of hover and pressed.
inline constexpr char qss_btn_login_verifycode[]
    = ".QPushButton{margin:8px 0px 8px 0px;font-size:12px;color:#ffffff;background-color:#20A0FF;border:0px;"
      "border-radius:2px;}"
      ".QPushButton:disabled{background-color:#c9d0d5;}"
      ".QPushButton:hover{background-color:#4AB0FB;}"
      ".QPushButton:pressed{background-color:#2087D3;}";

// The plain selection list of the program's combo boxes.
inline constexpr char qss_combobox_ffffff[]
    = "QListWidget{border:1px solid #20a0ff;font-size:14px;background-color:#ffffff;color:#222222;outline:0px;}"
      "QListWidget::item{height:30px;background:transparent;}"
      "QListWidget::item:hover{background-color:#c8e5fb;}"
      "QScrollBar:vertical{max-width:7px;background:transparent;border:0px;}"
      "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// Vertical scroll bar of the pop-up lists.
inline constexpr char qss_scrollbar_thin[]
    = "QScrollBar:vertical{max-width:7px;background:transparent;border:0px;}"
      "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// The membership-renewal tile.
inline constexpr char qss_btn_viplevel[]
    = "QPushButton{border:1px solid #d3dce6;border-radius:2px;background-color:#ffffff;color:#666666;font:14px;}"
      "QPushButton:checked{border:1px solid #ff6100;border-radius:2px;background-color:#fff5ec;color:#ff6100;}";
