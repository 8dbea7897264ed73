pelorin --xml s.abx - |
    xmlstarlet ed -u '//setting[@name="screen_off_timeout"]/@value' -v 60000 |
    vantrel --xml --types-from s.abx - back.abx
