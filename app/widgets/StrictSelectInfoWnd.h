#pragma once

#include "HVShadow.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace Ui {

// The information window's form.
struct StrictSelectInfoWnd
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelOrganName = nullptr;
    QLabel* labelStrict = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* labelBaseDeposit = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* labelScope = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* window);
};

} // namespace Ui

// A small tool window with an organisation's strict-selection details: its
// name, base deposit and scope. The details are fetched in the background;
// a reply for an organisation asked for earlier than the latest is dropped.
class StrictSelectInfoWnd : public QWidget
{
    Q_OBJECT

public:
    explicit StrictSelectInfoWnd(int organId, QWidget* parent = nullptr);
    explicit StrictSelectInfoWnd(QWidget* parent = nullptr);

    void initUi();
    void setOrganId(int organId);

    int organId() const { return m_organId; }
    const Ui::StrictSelectInfoWnd& form() const { return ui; }

public slots:
    // Owns data (ApiResponse<StrictSelectionInfo>*).
    void on_apiStrictSelectionInfo_finished(void* data);

signals:
    // After a reply for the latest organisation was handled, whatever its outcome.
    void sgDetailsLoaded(bool ok);

protected:
    bool event(QEvent* event) override;

private:
    Ui::StrictSelectInfoWnd ui;
    HVShadow m_shadow;
    bool m_shadowCreated = false;
    int m_organId = 0;
    quint64 m_requestSeq = 0;
};
