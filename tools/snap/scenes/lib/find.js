.pragma library

// The first item under `item` (itself included) whose objectName is `name`, or null.
function byName(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    const children = item.children || []
    for (let i = 0; i < children.length; ++i) {
        const found = byName(children[i], name)
        if (found)
            return found
    }
    return null
}
