#pragma once

#include "CLineEdit.h"

class QPushButton;

// A line edit with a small button inside its right edge: a search icon while the
// field is empty, a delete icon while it holds text. The button clears the field.
class CLineEditSearch : public CLineEdit
{
    Q_OBJECT

public:
    explicit CLineEditSearch(QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

public slots:
    void onSearch(const QString& strSearchKey);
    void onClear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setEmptyTextStyle(const QString& style);

private:
    QPushButton* m_button = nullptr;
    QString m_emptyTextStyle;
    QString m_textStyle;
};
