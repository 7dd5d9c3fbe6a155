#pragma once
// A pointer that only remembers where it was sent, for tests that play without moving anything.

#include "platform/QpPointerDriver.h"

class TStillPointer : public IQpPointerDriver
{
public:
    void MoveTo(QPoint global) override { m_position = global; }
    QPoint Position() const override { return m_position; }
    void Press(EQpPointerButton) override {}
    void Release(EQpPointerButton) override {}
    void SetHidden(bool) override {}
    bool Hidden() const override { return false; }

private:
    QPoint m_position;
};
