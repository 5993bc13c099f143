#pragma once

#include "CLineEdit.h"

// Keeps a full text and shows it elided to its width while it does not have the
// focus, whole while it has; the full text is its tool tip.
class CLineEditNoFrame : public CLineEdit
{
public:
    explicit CLineEditNoFrame(QWidget* parent = nullptr);

    void setElidedText(const QString& text);
    QString fullText() const { return m_fullText; }

protected:
    bool event(QEvent* event) override;

private:
    void showElided();

    QString m_fullText;
};
