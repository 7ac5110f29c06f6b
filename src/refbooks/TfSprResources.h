#pragma once

// The book of the resources.

#include "TfResourceFormSpr.h"

class TfSprResources : public TfResourceFormSpr
{
    Q_OBJECT

public:
    explicit TfSprResources(TovSession &session, QWidget *parent = nullptr);

protected:
    void AssignIdTypeSpr() override;
};
