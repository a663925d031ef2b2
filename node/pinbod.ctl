; pinbod.ctl - control file of the wall doors (pinbod, pinbodx, pinview)
; BBSTYPE selects the drop file: LOCAL, DOORSYS, DOOR32, DORINFO1, PCB15, WWIV, ...
BBSTYPE LOCAL
SYSOPFIRST ORVAN
SYSOPLAST TELMIK
BBSNAME The Quillmere BBS
STATUS ON
STATFORE 7
STATBACK 1
COLOR
MAXTIME 999
