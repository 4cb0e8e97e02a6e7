#include "forms/stats/CalculatorWindow.h"

#include "forms/stats/NumberKeyFilter.h"
#include "shell/WindowPlacement.h"
#include "stats/TimeCalculator.h"
#include "ui_CalculatorWindow.h"

namespace kalvora {

CalculatorWindow::CalculatorWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<::Ui::fChanger>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QLineEdit* box : {m_ui->teTime_0, m_ui->teTime_1, m_ui->teTime_2}) {
        NumberKeyFilter::Install(*box, QStringLiteral("0123456789.-"));
        connect(box, &QLineEdit::textChanged, this, &CalculatorWindow::Compute);
    }
    for (QCheckBox* use : {m_ui->chkUse_0, m_ui->chkUse_1, m_ui->chkUse_2})
        connect(use, &QCheckBox::clicked, this, &CalculatorWindow::Compute);
    connect(m_ui->chkPos, &QCheckBox::toggled, this, [this](bool on) { SetTopmost(*this, on); });
}

CalculatorWindow::~CalculatorWindow() = default;

void CalculatorWindow::Open()
{
    show();
    m_ui->chkPos->setChecked(true);
}

void CalculatorWindow::Compute()
{
    const CalculatorUnits units{m_ui->chkUse_0->isChecked(), m_ui->chkUse_1->isChecked(),
                                m_ui->chkUse_2->isChecked()};
    m_ui->teAnswer->setText(QString::fromStdString(
        CalculatorAnswer(m_ui->teTime_0->text().toStdString(), m_ui->teTime_1->text().toStdString(),
                         m_ui->teTime_2->text().toStdString(), units)));
}

} // namespace kalvora
