/*
 * Paints a row's two text links, choosing the pair on each paint from the row's UserRole+8 flag:
 * true gives the editing pair, false or no value the normal one.
 */
#include "CChangeOperationTxtDelegate.h"

namespace {

const QStringList& normalTexts()
{
    static const QStringList kTexts { QStringLiteral("设置"), QStringLiteral("删除") };
    return kTexts;
}

const QStringList& editingTexts()
{
    static const QStringList kTexts { QStringLiteral("保存"), QStringLiteral("取消") };
    return kTexts;
}

} // namespace

CChangeOperationTxtDelegate::CChangeOperationTxtDelegate(QObject* parent)
    : CMoreOperationDelegate(parent)
{
    m_buttonTexts = normalTexts();
}

void CChangeOperationTxtDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!friendModel(index))
        return;
    // One delegate paints many cells with this single list, so the pair is chosen again for each
    // cell before its links are painted.
    m_buttonTexts = index.data(Qt::UserRole + 8).toBool() ? editingTexts() : normalTexts();
    paintBase(painter, option, index);
    paintLinks(painter, option, index);
}
