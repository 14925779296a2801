// The texture matrix of the render state and the ids that name its values.
#include <gtest/gtest.h>

#include <climits>

#include "render/RecordingRenderState.h"

TEST(RenderStateTextureMatrix, SetLoadAndReset) {
    RecordingRenderState rs;
    Matrix4 scale = ScaleMatrix(Point3(2, 2, 1));

    // Id 0 marks the identity whatever matrix comes with it.
    rs.SetTextureMatrix(&scale, 0);
    EXPECT_TRUE(rs.textureMatrixIdentity);
    EXPECT_EQ(rs.textureMatrixId, 0);
    rs.SetTextureMatrix(&scale, 7);
    EXPECT_FALSE(rs.textureMatrixIdentity);
    EXPECT_EQ(rs.textureMatrixId, 7);
    EXPECT_FLOAT_EQ(rs.textureMatrix.m[0], 2);

    // Loading moves the id on, so the shells transform again.
    rs.LoadTextureMatrix(&scale);
    EXPECT_EQ(rs.textureMatrixId, 8);
    EXPECT_FALSE(rs.textureMatrixIdentity);

    // Resetting twice changes the matrix once and never the id.
    rs.ResetTextureMatrix();
    EXPECT_TRUE(rs.textureMatrixIdentity);
    EXPECT_FLOAT_EQ(rs.textureMatrix.m[0], 1);
    EXPECT_EQ(rs.textureMatrixId, 8);
    rs.textureMatrix.m[0] = 5;  // a reset of an identity matrix leaves it alone
    rs.ResetTextureMatrix();
    EXPECT_FLOAT_EQ(rs.textureMatrix.m[0], 5);
    EXPECT_EQ(rs.textureMatrixId, 8);
}

TEST(RenderStateTextureMatrix, FreshIdsAreNeverZero) {
    RecordingRenderState rs;
    EXPECT_EQ(rs.NewTextureMatrixId(), 1);
    EXPECT_EQ(rs.NewTextureMatrixId(), 2);
    rs.textureMatrixIdCounter = INT_MAX;
    EXPECT_EQ(rs.NewTextureMatrixId(), INT_MIN);
    rs.textureMatrixIdCounter = -1;
    EXPECT_EQ(rs.NewTextureMatrixId(), 1);
}
