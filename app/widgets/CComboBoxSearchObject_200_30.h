#pragma once

#include "CComboBoxSearch.h"

#include <QStringList>
#include <QVariant>

// The 200 by 30 searchable combo box. Its rows are the pop-up list's items, each
// with a text and a user value in Qt::UserRole.
class CComboBoxSearchObject_200_30 : public CComboBoxSearch<200, 30>
{
    Q_OBJECT

public:
    explicit CComboBoxSearchObject_200_30(QWidget* parent = nullptr);

    void addItem(const QString& text, const QVariant& userData = QVariant());
    void addItems(const QStringList& texts);
    void insertItem(int index, const QString& text, const QVariant& userData = QVariant());
    int count() const;
    int currentIndex() const;
    QString currentText() const;
    QVariant itemData(int index, int role = Qt::UserRole) const;
    void setItemData(int index, const QVariant& value, int role = Qt::UserRole);
    void setCurrentIndex(int index);
    void setEnabled(bool enabled);

signals:
    void currentIndexChanged(int index);

public slots:
    void clear();
    void hidePopup();
    void on_showPopupData();
    void on_doClosePopup();
    void on_popUpKey();
    void on_popReturnKey(int selection);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the pop-up was open when the current click began: a click that
    // takes the focus from the pop-up closes it and must not open it again.
    bool m_openAtPress = false;
};
