/*
 * Declares the wave time window dialog as the DialogFields of a WaveWindowPresenter; the accepted
 * times are read back from that presenter.
 */
#pragma once

#include "presenters/WaveWindowPresenter.h"

#include <QDialog>

namespace orvex {

class UiServices;
class UpDownField;

// "波形显示时间设置": the waveform time window of the decay view.
class WaveWindowDialog : public QDialog, public DialogFields {
    Q_OBJECT
public:
    WaveWindowDialog(UiServices& ui, int32_t start, int32_t end, QWidget* parent = nullptr);

    // These return the presenter's values, not the widgets' text.
    int32_t timeStart() const { return logic_.timeStart; }
    int32_t timeEnd() const { return logic_.timeEnd; }
    UpDownField* field(int f) const { return fields_[f]; }

    std::string FieldText(int field) const override;
    void SetFieldText(int field, const std::string& text) override;
    void accept() override;

private:
    UpDownField* fields_[2];
    WaveWindowPresenter logic_;
};

} // namespace orvex
