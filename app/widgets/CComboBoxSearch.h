#pragma once

#include "CComboBoxPopFrame.h"
#include "CLineEdit.h"
#include "CLineEditSearch.h"
#include "CPopUpListWidget.h"
#include "WidgetStyles.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ComboBoxSearchStyles {

inline constexpr char kFrame[] = ".QFrame{background-color:#F9FAFC;border:0px;}";
inline constexpr char kDisplayField[]
    = ".CLineEdit{background-color:#f9fafc;border:1px solid #d3dce6;padding:0px 28px 0px 4px;color:#222222;"
      "font-size:14px;}"
      ".CLineEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"
      ".CLineEdit:disabled{background-color:#f3f5f7;color:#c9d0d5;}";
inline constexpr char kDropDown[] = ".QPushButton{margin:3px 0px 3px;border:0px;"
                                    "border-image:url(:/Resources/login/drop-down_nor.png);}"
                                    ".QPushButton:hover{border-image:url(:/Resources/login/drop-down_hover.png);}"
                                    ".QPushButton:pressed{border-image:url(:/Resources/login/drop-down_press.png);}";
inline constexpr char kSearchBox[] = ".QGroupBox{background-color:transparent;border:0px;}";
inline constexpr char kSearchField[]
    = ".CLineEditSearch{background-color:#f9fafc;border:1px solid #d3dce6;padding:0px 20px 0px 4px;color:#222222;"
      "font-size:14px;}"
      ".CLineEditSearch:focus{background-color:#ffffff;border:1px solid #20a0ff;}";
inline constexpr char kList[]
    = "QListWidget{border:0px;font-size:14px;background-color:#ffffff;color:#222222;outline:0px;}"
      "QListWidget::item{height:30px;}"
      "QListWidget::item:selected,QListWidget::item:hover{background-color:#c8e5fb;}";

} // namespace ComboBoxSearchStyles

// A selection box built from a read-only field and a drop-down button, whose
// pop-up holds a search field above the list of rows.
template <int Width, int Height> class CComboBoxSearch : public QFrame
{
public:
    explicit CComboBoxSearch(QWidget* parent = nullptr)
        : QFrame(parent)
    {
        setFixedSize(Width, Height);

        m_display = new CLineEdit(this);
        m_display->setFixedSize(Width, Height);
        m_display->setReadOnly(true);
        m_display->setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kDisplayField));

        m_dropDown = new QPushButton(m_display);
        m_dropDown->setGeometry(Width - 24, 0, 24, Height);
        m_dropDown->setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kDropDown));

        m_popUp = new CComboBoxPopFrame;
        m_popUp->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_popUp->hide();

        m_searchBox = new QGroupBox(m_popUp);
        m_searchBox->setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kSearchBox));
        m_searchBox->setFixedHeight(m_searchBoxHeight);
        auto* boxLayout = new QVBoxLayout(m_searchBox);
        boxLayout->setContentsMargins(4, 4, 4, 4);
        m_searchField = new CLineEditSearch(m_searchBox);
        m_searchField->setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kSearchField));
        boxLayout->addWidget(m_searchField);
        m_popUp->popUpLayout()->addWidget(m_searchBox);

        m_list = new CPopUpListWidget(m_popUp);
        m_popUp->popUpLayout()->addWidget(m_list);
        m_list->setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kList));
        auto* bar = new QScrollBar(Qt::Vertical, m_list);
        bar->setStyleSheet(QString::fromLatin1(qss_scrollbar_thin));
        m_list->setVerticalScrollBar(bar);

        setStyleSheet(QString::fromLatin1(ComboBoxSearchStyles::kFrame));
    }

    ~CComboBoxSearch() override { delete m_popUp; }

    CLineEdit* displayField() const { return m_display; }
    QPushButton* dropDownButton() const { return m_dropDown; }
    CComboBoxPopFrame* popUp() const { return m_popUp; }
    CPopUpListWidget* popUpList() const { return m_list; }
    QGroupBox* searchBox() const { return m_searchBox; }
    CLineEditSearch* searchField() const { return m_searchField; }

protected:
    CLineEdit* m_display = nullptr;
    QPushButton* m_dropDown = nullptr;
    CComboBoxPopFrame* m_popUp = nullptr;
    CPopUpListWidget* m_list = nullptr;
    QGroupBox* m_searchBox = nullptr;
    int m_searchBoxHeight = 38;
    CLineEditSearch* m_searchField = nullptr;
};
