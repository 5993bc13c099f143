#pragma once

#include <QPushButton>

class StrictSelectInfoWnd;

// The small orange "strict selection" badge of organisation rows. While the
// pointer rests on it, the organisation's details show right above it.
class StrictButton : public QPushButton
{
    Q_OBJECT

public:
    explicit StrictButton(const QString& text, QWidget* parent = nullptr);
    explicit StrictButton(QWidget* parent = nullptr);
    ~StrictButton() override;

    void initUi();
    void setOrganId(int organId);

    StrictSelectInfoWnd* infoWindow() const { return m_infoWnd; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    StrictSelectInfoWnd* m_infoWnd = nullptr;
};
