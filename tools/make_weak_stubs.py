import re,glob
hdrs = sorted(glob.glob('/work/main/platform/*.h')+glob.glob('/work/main/game/*.h')+glob.glob('/work/main/turns/*.h')+glob.glob('/work/main/screen/*.h')+glob.glob('/work/main/frontend/*.h')+['/work/main/platform/headless/headless.h'])
out=['// Temporary weak definitions so that every part links while the parts are written.','// Remove once every part is in.','#include <cstdlib>']
for h in hdrs:
    out.append('#include "%s"' % h.replace('/work/main/',''))
for h in hdrs:
    src=open(h).read()
    src=re.sub(r'//.*','',src)
    src=re.sub(r'struct\s+\w+\s*\{.*?\};','',src,flags=re.S)
    src=re.sub(r'enum[^{]*\{.*?\};','',src,flags=re.S)
    src=re.sub(r'#.*','',src)
    for stmt in src.split(';'):
        s=' '.join(stmt.split())
        if not s or s.startswith('constexpr'): continue
        if s.startswith('extern'):
            decl=s[len('extern '):]
            if any(t in decl for t in ('std::','TextFile','Button','InputState')): continue
            if 'const' in decl.split()[0:2] and '[' in decl:
                out.append('__attribute__((weak)) extern %s = {};' % decl)
            else:
                out.append('__attribute__((weak)) %s;' % decl)
            continue
        m=re.match(r'(\[\[noreturn\]\]\s*)?(.*?)\b(\w+)\s*\((.*)\)$',s)
        if not m: 
            print('//skip',s); continue
        nr,ret,name,args=m.groups()
        if ret.strip().endswith('&'): continue
        args=re.sub(r'\s*=\s*[^,]+','',args)
        ret=ret.strip()
        body=''
        if nr: body='std::abort();'
        elif ret=='void': body=''
        elif ret in ('bool',): body='return false;'
        elif ret.startswith('std::string'): body='return {};'
        elif ret in ('TimeOfDay','CalendarDate','Rect'): body='return {};'
        else: body='return 0;'
        out.append('__attribute__((weak)) %s%s %s(%s) { %s }' % (nr or '', ret, name, args, body))
open('/work/main/stubs/weak_stubs.cpp','w').write('\n'.join(out)+'\n')
