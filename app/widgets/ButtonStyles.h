#pragma once

// Style sheets of the special buttons.

inline constexpr char qss_vip_tile_title[] = ".QLabel{font:16px;color:#666666;background:transparent;border:0px;}";
inline constexpr char qss_vip_tile_price[] = ".QLabel{font:20px;color:#ff6100;background:transparent;border:0px;}";

inline constexpr char qss_license_frame[] = "CPushButtonLicense{border:0px;background-color:transparent;}";

inline constexpr char qss_license_upload[]
    = "QPushButton{border:1px solid #d3dce6;border-radius:2px;background-color:#ffffff;color:#999999;font:14px;}"
      "QPushButton:hover{border:1px solid #2087d3;color:#2087d3;}"
      "QPushButton:pressed{border:0px;background-color:#29a1f7;color:#ffffff;}";

inline constexpr char qss_license_delete[]
    = "QPushButton{border:0px;background:transparent;border-image:url(:/Resources/login/icon_delete_nor.png);}"
      "QPushButton:hover{border-image:url(:/Resources/login/icon_delete_press.png);}"
      "QPushButton:pressed{border-image:url(:/Resources/login/icon_delete_press.png);}"
      "QPushButton:disabled{border-image:url(1.png);}";

inline constexpr char qss_online_arrow[] = ".QLabel{border-image: url(:/Resources/mainmenu/choose.png);}";

// Checked, the text keeps its size and moves left of the 22-pixel check mark
// in the bottom right corner, which would otherwise cover its last letter.
inline constexpr char qss_btn_select[]
    = "QPushButton{outline:none;}"
      "QPushButton:checked{border:1px solid #29A1F7;border-radius:2px;padding:0px 22px 0px 10px;"
      "background-color:#ffffff;color:#29A1F7;font:14px;}"
      "QPushButton:!checked{border:1px solid #d3dce6;border-radius:2px;padding:0px 16px 0px 16px;"
      "background-color:#ffffff;color:#282828;font:14px;}";

inline constexpr char qss_select_checkmark[]
    = "QLabel{border:0px;background:transparent;border-image:url(:/Resources/friendpage/select.png);}";
