#include "CComboBoxFrame.h"

#include <QHBoxLayout>

namespace {

constexpr auto kComboStyle
    = "QComboBox{background-color:#ffffff;border:1px solid #d3dce6;color:#222222;font-size:14px;}"
      "QComboBox:on{border:1px solid #20a0ff;}"
      "QComboBox::drop-down{width:24px;margin:3px 0px 3px 0px;border:0px;"
      "border-image:url(:/Resources/login/drop-down_nor.png);}"
      "QComboBox::drop-down:hover{border-image:url(:/Resources/login/drop-down_hover.png);}"
      "QComboBox::drop-down:pressed{border-image:url(:/Resources/login/drop-down_press.png);}"
      "QComboBox::down-arrow{image:none;}";

} // namespace

CComboBoxFrame::CComboBoxFrame(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("CComboBoxFrame{background:#ffffff;border:0px;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 3);
    row->setSpacing(2);
    for (Combo** combo : { &m_first, &m_second, &m_third }) {
        *combo = new Combo(this);
        (*combo)->setFixedHeight(30);
        (*combo)->setStyleSheet(QString::fromLatin1(kComboStyle));
        row->addWidget(*combo);
    }
}
