// What a scene asks of the nodes on its inventory lists whose classes are built
// above the scene graph: the time sensors it steps and the createVrmlFromURL
// requests it completes. The scene finds the interface on a listed node by
// dynamic_cast, so a node of another class is passed over.
#pragma once

class YvTimeStepped {
public:
    // One time step at browser time t; 1 or more while the node is active.
    virtual int updateTime(double t) = 0;

protected:
    ~YvTimeStepped() = default;
};

class YvUrlCreation {
public:
    // The requested file has been read into the request's own scene.
    virtual bool isComplete() const = 0;
    // Delivers the read nodes to the requesting node; false when there is no one
    // to deliver to.
    virtual bool sendResult() = 0;

protected:
    ~YvUrlCreation() = default;
};
