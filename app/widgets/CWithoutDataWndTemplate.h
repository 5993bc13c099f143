/*
 * Provides a placeholder widget whose looks and wording are fixed at compile time, and the
 * ready-made variants of it. Each variant is a set of four character arrays, which an alias at the
 * end of the file passes to the template as arguments. The constructor turns them into style
 * sheets and label text and then centres the labels with stretches. A new variant needs its own
 * four arrays and an alias.
 */
#pragma once

#include "CWithoutDataWnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// A placeholder of an icon over a line of text, both centred on the page. The
// arguments are its own style, the icon's style, the text's style and the text;
// an empty text hides the text label.
template <const char* qss_widget, const char* qss_icon, const char* qss_textstyle, const char* qss_text>
class CWithoutDataWndTemplate : public CWithoutDataWnd
{
public:
    explicit CWithoutDataWndTemplate(QWidget* parent = nullptr)
        : CWithoutDataWnd(parent)
    {
        // Neither this template nor its base declares Q_OBJECT, so the meta-object class name is
        // still QWidget and the ".QWidget" selectors below match this widget. With Q_OBJECT in the
        // base they would stop matching.
        setStyleSheet(QString::fromUtf8(qss_widget));
        m_icon = new QLabel(this);
        m_icon->setStyleSheet(QString::fromUtf8(qss_icon));
        m_text = new QLabel(this);
        m_text->setStyleSheet(QString::fromUtf8(qss_textstyle));
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The arrays hold Chinese text, so they are decoded as UTF-8; fromLatin1 would garble it.
        const QString text = QString::fromUtf8(qss_text);
        if (text.isEmpty())
            m_text->hide();
        else
            m_text->setText(text);

        // Equal stretches on both sides keep the icon in the middle. The row is created without a
        // parent because addLayout below hands it to the column.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch();
        row->addWidget(m_icon);
        row->addStretch();

        // A hidden label takes no room in a layout, so without text the two stretches centre the
        // icon alone.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch();
        column->addLayout(row);
        column->addWidget(m_text);
        column->addStretch();
    }

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
};

// Fixed sizes are written as equal minimum and maximum sizes.
#define QUORVEL_FIXED_SIZE(w, h) "min-width:" #w "px;max-width:" #w "px;min-height:" #h "px;max-height:" #h "px;"

// Tag manager without tags.
inline constexpr char qss_widget_tagmanager_tag[] = ".QWidget{border:0px;background:transparent;}";
// The macro turns its arguments into text: (80, 80) gives min-width:80px;max-width:80px; and the
// same pair for the height. A label without text or pixmap has no useful size of its own, so this
// is what keeps the picture from collapsing.
inline constexpr char qss_icon_tagmanager_tag[]
    = ".QLabel{" QUORVEL_FIXED_SIZE(80, 80) "border-image:url(:/Resources/friendpage/tag_empty.png);}";
inline constexpr char qss_textstyle_tagmanager_tag[]
    = ".QLabel{border:0px;background:transparent;font-size:14px;color:#666666;}";
// Template arguments of type const char* must point to objects with static storage, not to string
// literals, hence a named array for every string. Being inline, it is one object across all
// sources, so the alias names the same type everywhere.
inline constexpr char qss_text_tagmanager_tag[] = "您还没有任何分组";

// A tag without members: the picture only.
inline constexpr char qss_widget_tagmember_tag[] = ".QWidget{border:0px;background:transparent;}";
inline constexpr char qss_icon_tagmember_tag[]
    = ".QLabel{" QUORVEL_FIXED_SIZE(80, 80) "border-image:url(:/Resources/friendpage/tagmember_empty.png);}";
inline constexpr char qss_textstyle_tagmember_tag[]
    = ".QLabel{border:0px;background:transparent;font-size:14px;color:#666666;}";
inline constexpr char qss_text_tagmember_tag[] = "";

// The conversation list without conversations.
inline constexpr char qss_widget_msgchatlist[] = ".QWidget{border:0px;background:transparent;}";
inline constexpr char qss_icon_msgchatlist[]
    = ".QLabel{" QUORVEL_FIXED_SIZE(80, 80) "border-image:url(:/Resources/msgpage/listnoitem.png);}";
inline constexpr char qss_textstyle_msgchatlist[]
    = ".QLabel{border:0px;background:transparent;font-size:14px;color:#c6c6c6;}";
inline constexpr char qss_text_msgchatlist[] = "暂时没有新消息";

// An organisation without tags.
inline constexpr char qss_widget_orgsettag[] = ".QWidget{border:0px;background:#ffffff;}";
inline constexpr char qss_icon_orgsettag[]
    = ".QLabel{" QUORVEL_FIXED_SIZE(70, 70) "border-image:url(:/Resources/friendpage/org_tag_empth.png);}";
// No font here: the text below sets size and colour in each paragraph.
inline constexpr char qss_textstyle_orgsettag[] = ".QLabel{background:transparent;}";
// QLabel detects the paragraph tags and shows the string as rich text, which allows two lines of
// different size in one label.
inline constexpr char qss_text_orgsettag[] = "<p style=\"font-size:16px;color:#454545;\">您还没有设置任何标签</p>"
                                             "<p style=\"font-size:14px;color:#454545;\">马上在下方新增标签吧！</p>";

#undef QUORVEL_FIXED_SIZE

using CWithoutDataWnd_tagmanager_tag = CWithoutDataWndTemplate<qss_widget_tagmanager_tag, qss_icon_tagmanager_tag,
    qss_textstyle_tagmanager_tag, qss_text_tagmanager_tag>;
using CWithoutDataWnd_tagmember_tag = CWithoutDataWndTemplate<qss_widget_tagmember_tag, qss_icon_tagmember_tag,
    qss_textstyle_tagmember_tag, qss_text_tagmember_tag>;
using CWithoutDataWnd_msgchatlist = CWithoutDataWndTemplate<qss_widget_msgchatlist, qss_icon_msgchatlist,
    qss_textstyle_msgchatlist, qss_text_msgchatlist>;
using CWithoutDataWnd_orgsettag
    = CWithoutDataWndTemplate<qss_widget_orgsettag, qss_icon_orgsettag, qss_textstyle_orgsettag, qss_text_orgsettag>;
