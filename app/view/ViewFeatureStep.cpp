/*
 * Holds one undo item and a scope over the view for one feature change. The constructor pushes the
 * item, and each save goes through the view and counts as failed once the scope has failed. Commit
 * ends the scope; a step destroyed without Commit cancels it.
 */
#include "app/view/ViewFeatureStep.h"

#include "app/view/QuillonView.h"
#include "editing/UndoItem.h"

namespace tarnwick {

ViewFeatureStep::ViewFeatureStep(CQuillonView& view, const CStringX& description, int kind)
    : m_view(view), m_scope(view), m_step(view.PushUndoItem(description, kind))
{
}

ViewFeatureStep::~ViewFeatureStep()
{
    if (!m_committed)
        m_scope.Cancel();
}

void ViewFeatureStep::AddChangedCopy(CUserFeature& stored)
{
    m_step->AddChangedCopy(&stored);
}

void ViewFeatureStep::AddCreatedCopy(CUserFeature& created)
{
    m_step->AddCreatedCopy(&created);
}

bool ViewFeatureStep::SaveFeatures(CDatabaseObjectCollection& features)
{
    return m_view.SaveFeatures(&features) && !m_scope.HasFailed();
}

bool ViewFeatureStep::SaveCreatedFeatures(CDatabaseObjectCollection& features)
{
    // The step is passed so the view can record the saved features in this undo item.
    return m_view.SaveFeatures(&features, m_step) && !m_scope.HasFailed();
}

bool ViewFeatureStep::SaveFeature(CUserFeature& feature)
{
    return m_view.SaveFeature(&feature) && !m_scope.HasFailed();
}

bool ViewFeatureStep::Commit()
{
    // The flag is set before End, so the destructor never cancels a committed step, even when End
    // returns false.
    m_committed = true;
    return m_scope.End();
}

} // namespace tarnwick
