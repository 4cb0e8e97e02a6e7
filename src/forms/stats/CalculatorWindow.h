#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class fChanger;
} // namespace Ui

namespace kalvora {

// fChanger: hours, minutes and seconds to a total in the ticked units; starts on top.
class CalculatorWindow : public QDialog {
    Q_OBJECT

public:
    explicit CalculatorWindow(QWidget* parent = nullptr);
    ~CalculatorWindow() override;

    // Shows the window and ticks 前面表示, which puts it on top.
    void Open();

private:
    void Compute();

    std::unique_ptr<::Ui::fChanger> m_ui;
};

} // namespace kalvora
