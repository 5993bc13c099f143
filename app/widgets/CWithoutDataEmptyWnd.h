#pragma once

#include "CWithoutDataWnd.h"

#include <memory>

class QLabel;

// The general "nothing here" placeholder: a picture beside a title and a line.
class CWithoutDataEmptyWnd : public CWithoutDataWnd
{
public:
    explicit CWithoutDataEmptyWnd(QWidget* parent = nullptr);
    ~CWithoutDataEmptyWnd() override;

    QLabel* pictureLabel() const;
    QLabel* titleLabel() const;
    QLabel* textLabel() const;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
