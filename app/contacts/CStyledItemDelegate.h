#pragma once

#include <QMap>
#include <QModelIndex>
#include <QStringList>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVector>

class CFriendDataBaseModel;

// Base of the delegates that draw clickable buttons inside table cells. It
// keeps the buttons of every cell it painted with their hover and pressed
// states, hit-tests the mouse events the view hands it, shows a pointing hand
// over a button and reports a click as sg_button_clicked. Its parent is the
// view that shows the cells.
class CStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CStyledItemDelegate(QObject* parent = nullptr);
    ~CStyledItemDelegate() override;

    // The cell through the standard delegate, never with a focus frame.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Clears every hover and pressed state; the caller repaints.
    void clearButtonStates();

    // The state and hit rectangle of a button of a painted cell; State_None
    // and an empty rectangle for a cell or button that has none.
    QStyle::State buttonState(const QModelIndex& index, int button) const;
    QRect buttonRect(const QModelIndex& index, int button) const;
    int buttonCount(const QModelIndex& index) const;

    // Insets of a button within its cell, as QRect::adjusted takes them.
    int m_nLeftMargin = 0;
    int m_nTopMargin = 0;
    int m_nRightMargin = 0;
    int m_nBottomMargin = 0;
    // Draws a line along the bottom of each cell (delegates that support it).
    bool m_bBottomLine = false;

signals:
    void sg_button_clicked(const QModelIndex& index, int nOperatorType);

protected:
    // The buttons of a cell, made once from the current texts.
    QVector<QStyleOptionButton>& cellButtons(const QModelIndex& index) const;
    // What a cell's buttons are made of, on its first paint.
    virtual QVector<QStyleOptionButton> makeButtons() const;
    static QStyleOptionButton makeButton(const QString& text);

    void paintBase(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect marginRect(const QRect& cell) const;
    QWidget* parentWidget() const;
    static CFriendDataBaseModel* friendModel(const QModelIndex& index);
    static bool isHeadingRow(const QModelIndex& index);

    // Drawing shared by the family; text is centred and lifted by 2 pixels.
    static void drawFilledButton(QPainter* painter, const QStyleOptionButton& button);
    static void drawOutlinedButton(QPainter* painter, const QStyleOptionButton& button);
    static void drawTextLink(QPainter* painter, const QStyleOptionButton& button);
    static void placeOutOfReach(QStyleOptionButton& button, const QRect& cell);
    static void fillHeadingRow(QPainter* painter, const QRect& cell);
    void drawBottomLine(QPainter* painter, const QRect& cell) const;
    static QColor colorOf(const QModelIndex& index, int role);

    // Texts of the buttons a new cell gets; some delegates switch them per
    // row while painting.
    mutable QStringList m_buttonTexts;

private:
    void repaintParent() const;

    mutable QMap<QModelIndex, QVector<QStyleOptionButton>> m_buttons;
};
