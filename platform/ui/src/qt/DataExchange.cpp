// Data exchange between a dialog's members and its controls.
#include <platform/ui/Dialog.h>
#include <platform/ui/MessageBox.h>

#include <QWidget>

#include <charconv>
#include <cstdio>
#include <optional>

namespace platform::ui {
namespace {

// A decimal integer with optional surrounding blanks and sign, in range of 32 bits.
std::optional<int32_t> ParseDecimal(const std::string& text)
{
    // Only spaces and tabs count as blanks.
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars accepts a leading minus but not a plus, so a plus is skipped here.
    if (*first == '+')
        ++first;
    int32_t value = 0;
    // For example, " 42 " gives 42. "12a" fails because parsing stops before the end, and
    // "3000000000" fails as out of range.
    auto [stop, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc() || stop != last)
        return std::nullopt;
    return value;
}

// A missing control is reported on standard error and marks the exchange failed, so the DDX calls
// after it do nothing.
QWidget* ControlOrFail(CDataExchange* pDX, int id)
{
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (control == nullptr) {
        std::fprintf(stderr, "data exchange: dialog %d has no control %d\n", pDX->m_pDlgWnd->Template().id, id);
        pDX->m_bFailed = true;
    }
    return control;
}

}  // namespace

// Focusing the failed control puts the user back on the field that needs fixing.
void CDataExchange::Fail(int id)
{
    m_bFailed = true;
    if (QWidget* control = m_pDlgWnd->GetDlgItem(id))
        control->setFocus();
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    // After the first failure the remaining exchanges are skipped, so only one warning appears per
    // validation.
    if (pDX->m_bFailed)
        return;
    QWidget* control = ControlOrFail(pDX, id);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = CWnd(control).GetWindowText();
    else
        CWnd(control).SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, int32_t& value)
{
    if (pDX->m_bFailed)
        return;
    QWidget* control = ControlOrFail(pDX, id);
    if (control == nullptr)
        return;
    // Loading writes the value as decimal text.
    if (!pDX->m_bSaveAndValidate) {
        CWnd(control).SetWindowText(std::to_string(value));
        return;
    }
    std::optional<int32_t> parsed = ParseDecimal(CWnd(control).GetWindowText());
    if (!parsed) {
        // On bad input the member keeps its old value; the user is warned and the exchange fails.
        AfxMessageBox("请输入一个整数。", MB_ICONWARNING);
        pDX->Fail(id);
        return;
    }
    value = *parsed;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (pDX->m_bFailed)
        return;
    // Binds the member wrapper to the template's widget for later direct use.
    if (QWidget* widget = ControlOrFail(pDX, id))
        control.Attach(widget);
}

}  // namespace platform::ui
