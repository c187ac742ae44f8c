// The steps that draw labels and user features onto a map segment's picture
// for the 3D views: the vector labels of a terrain segment's texture, the
// user-feature labels of a printed 3D segment, and the user features with
// their labels draped over a segment's texture. Each does nothing when the
// viewport has no label layout. Locking, filling and uploading the texture
// itself belong to the segment's 3D resources; these steps draw on what they
// are given.
#pragma once

#include "geodata/geometry/MapRect.h"

class CBaseQuillonViewPort;
class CMapSegment;
class QImage;

// picture: the segment's image (top row first, as segment images are), which
// goes into the texture afterwards. The vector labels of the segment's tile
// that meet the ground rectangle are drawn at the viewport's scales.
void DrawLabelsOnTexture(const CMapSegment& segment, CBaseQuillonViewPort& viewport, const CMapRect& ground,
                         QImage& picture);

// The user-feature labels of the segment's tile onto the same kind of
// picture, at the segment viewport's scales (printed 3D views).
void DrawLabelsOnImage(const CMapSegment& segment, CBaseQuillonViewPort& viewport,
                       const CBaseQuillonViewPort& segmentViewport, QImage& picture);

// texels: the texture's top level as locked, 32 bits a texel, top row first;
// null when the segment has no texture. The segment's image is copied into
// it, then the segment viewport's visible user features are drawn over it
// (hidden ones only when the viewport shows them) and, when the tile has
// any, the user-feature labels. The segment counts as draped afterwards,
// with or without a texture.
void DrapeFeaturesAndLabels(CMapSegment& segment, CBaseQuillonViewPort& viewport,
                            CBaseQuillonViewPort& segmentViewport, QImage* texels);
