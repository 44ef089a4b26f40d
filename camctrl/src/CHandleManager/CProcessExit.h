// Camera handles still alive when the process exits are destroyed at the start of the exit:
// their receive and display threads joined, their devices closed (which ends the transports'
// threads), their node maps, image and render handles given back. The exit handler is
// registered with the first handle, after the load-time statics of this library and of every
// library it stands on, so it runs before any of their static destructors; nothing of ours is
// left running into them, and nothing is torn down from a static destructor later.
#ifndef CPROCESSEXIT_H
#define CPROCESSEXIT_H

class CProcessExit {
public:
    // A handle that was handed out; the first one registers the exit handler.
    static void Track(void* handle);
    // A handle that is being destroyed.
    static void Untrack(void* handle);
    // True once the exit handler has begun.
    static bool Exiting();

private:
    static void OnExit();
};

#endif
